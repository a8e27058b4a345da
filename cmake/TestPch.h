// The headers every test program's precompiled header holds (see
// velkor_test_pch in cmake/Velkor.cmake): GoogleTest and the standard
// headers the tests include most. Only headers from outside the project
// belong here, so that a change to the project's own headers does not
// rebuild it, and a test source still names every header it uses.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
