#include "app/CommandLineInfoEx.h"

#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    // A command line that does not parse leaves no options.
    CCommandLineInfoEx options;
    options.ParseParam(argc, argv);

    std::string usage;
    if (options.GetOption("help", usage)) {
        std::cout << usage << std::endl;
        return 0;
    }
    return 0;
}
