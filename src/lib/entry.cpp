// Apart from run.cpp: only the program links a default backend, tests bring their own.
#include <cstdlib>

#include "lib/app.hpp"

namespace app_lib {

void run() { std::exit(run_with(shell::make_default_backend())); }

}  // namespace app_lib
