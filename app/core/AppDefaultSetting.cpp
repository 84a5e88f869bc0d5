#include "app/core/AppDefaultSetting.hpp"
