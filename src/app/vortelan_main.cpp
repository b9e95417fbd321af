// Vortelan: the loop and arrangement edition (product code 2).
#include "app/Program.h"

int main(int argc, char** argv)
{
    return zel::runProgram(2, "Vortelan", argc, argv);
}
