#pragma once

// One part of the style-wizard template; its fields arrive with the style wizard.
class CTemplatePart
{
};
