// What most platform test files include, compiled once for all of them: the
// test framework, the standard library and the platform's umbrella headers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crt/Crt.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"
