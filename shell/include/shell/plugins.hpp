#pragma once
// The shell's plugins, each built with its defaults.
#include <memory>

#include "shell/plugin.hpp"

namespace shell::plugins {

std::unique_ptr<plugin> store();    // key-value store files in the application-data directory
std::unique_ptr<plugin> opener();   // "shell": opens web and mail links outside the program
std::unique_ptr<plugin> process();  // exit and restart
std::unique_ptr<plugin> updater();  // signed updates; settings from the context
std::unique_ptr<plugin> fs();       // file access within the permitted scope

}  // namespace shell::plugins
