/*
 * Parses the arguments after the program name, then runs the trainer, or prints the parse error
 * and exits with 2.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/core/Options.hpp"
#include "app/trainer/Startup.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = cpr::parseOptions(args, error);
    if (!options) {
        std::cerr << "cpr-trainer: " << error << "\nTry 'cpr-trainer --help'.\n";
        return 2;
    }
    return cpr::runTrainer(*options);
}
