#include "lib/app.hpp"

int main() { app_lib::run(); }
