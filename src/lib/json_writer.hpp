#pragma once
// The core's JSON writer lives beside the rows it writes; the commands reach it from here.
#include "database/json_writer.hpp"
