#pragma once

// Planted for the include test: the link must not reach up into the application model.
#include "app/AppState.h"
