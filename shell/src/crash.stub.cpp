// Placeholder client: binds nothing until the real transport lands.
#include "shell/crash.hpp"

namespace shell::crash {

class guard::impl {};

guard::guard(std::unique_ptr<impl> p) : m_impl(std::move(p)) {}
guard::~guard() = default;

guard init(const options&) { return guard{}; }

}  // namespace shell::crash
