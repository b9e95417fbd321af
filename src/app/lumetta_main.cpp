// Lumetta: the karaoke player edition (product code 3).
#include "app/Program.h"

int main(int argc, char** argv)
{
    return zel::runProgram(3, "Lumetta", argc, argv);
}
