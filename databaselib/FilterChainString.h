#pragma once
// The filter chain of a layer as the event log stores it:
// "FiltersCount=n " then per algorithm "nAlgorithm=.. Name=.. Type=.. ParamsCount=.. " and per
// parameter "ParaType=t " and "name=value ".

#include <string>
#include <string_view>
#include <vector>

#include "databaselib_mac/ImageFilterInfo.h"

std::string SerialStringVariable(const std::vector<_structAlgorithmItem>& chain);

// Appends the decoded algorithms to out: 0; −1 at the first algorithm that does not match the
// filter table (the ones before it stay appended) or that holds an over-long name or text.
int DecodeStringToAlgorithms(std::string_view text, std::vector<_structAlgorithmItem>& out);
