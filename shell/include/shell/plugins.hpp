#pragma once
// The shell's plugins, each built with its defaults.
#include <filesystem>
#include <memory>
#include <string>

#include "shell/plugin.hpp"

namespace shell::plugins {

std::unique_ptr<plugin> store();    // key-value store files in the application-data directory
std::unique_ptr<plugin> opener();   // "shell": opens web and mail links outside the program
std::unique_ptr<plugin> process();  // exit and restart
std::unique_ptr<plugin> updater();  // signed updates; settings from the context
std::unique_ptr<plugin> fs();       // file access within the permitted scope

/// Test settings of the updater: extra trust anchors, where the program is installed and the
/// package database that may own it.
struct updater_overrides {
    std::string ca_file;
    std::filesystem::path install_path;
    std::filesystem::path package_db;
};
std::unique_ptr<plugin> updater(updater_overrides overrides);

}  // namespace shell::plugins
