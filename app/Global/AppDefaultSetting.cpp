#include "Global/AppDefaultSetting.hpp"
