#pragma once
// The words of every outcome: the one place where a model's result becomes a text.
#include <string>

#include "model/outcome.h"

std::string text(const Outcome& outcome);
