#pragma once

#include "TableViewDataSource.h"

namespace tools {

// The rows of a CITableView; every cell it hands out is a CITableViewCell.
class CITableViewDataSource : public scene::TableViewDataSource {};

}  // namespace tools
