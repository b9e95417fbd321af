// Varnolo: the arranger edition (product code 1).
#include "app/Program.h"

int main(int argc, char** argv)
{
    return zel::runProgram(1, "Varnolo", argc, argv);
}
