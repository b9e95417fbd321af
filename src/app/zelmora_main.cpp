// Zelmora: the song player edition (product code 4).
#include "app/Program.h"

int main(int argc, char** argv)
{
    return zel::runProgram(4, "Zelmora", argc, argv);
}
