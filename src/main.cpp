/*
 * Command-line options may end the process; otherwise the application runs.
 */
#include "lib/app.hpp"
#include "lib/command_line.hpp"

int main(int argc, char** argv) {
    if (auto code = app_lib::command_line(argc, argv, stdout, stderr)) return *code;
    app_lib::run();
}
