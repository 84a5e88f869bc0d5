#include <gtest/gtest.h>

#include "MeterSupport.hpp"
