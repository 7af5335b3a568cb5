/*
 * Each call builds a new GTK backend, owned by the caller, as the shell's default.
 */
#include "gtk/backend.hpp"

namespace shell {

std::unique_ptr<backend> make_default_backend() { return std::make_unique<gtk::gtk_backend>(); }

}  // namespace shell
