// TableCellGeometryHost: the table cell paint host the layout itself
// answers from the laid-out table: the cell's row and row group with
// their styles from the walk's cascade nodes, the cell's place in its
// table, the table's spacing and borders, and whether the cell is empty.
// A page's paint installs it for the paint's duration.
//
// Core thread only.
#pragma once

#include "core/layout/paint/table_cell_paint.h"

class TableCellGeometryHost final : public TableCellPaintHost {
 public:
  bool GetCellGeometry(TableCellBox* cell, CascadeNode* node, CellTableGeometry* out) override;
};

// Installs a host while it lives and puts back the one before.
class ScopedTableCellPaintHost {
 public:
  explicit ScopedTableCellPaintHost(TableCellPaintHost* host) noexcept
      : previous_(TableCellPaintHost::Current()) {
    TableCellPaintHost::Install(host);
  }
  ~ScopedTableCellPaintHost() { TableCellPaintHost::Install(previous_); }
  ScopedTableCellPaintHost(const ScopedTableCellPaintHost&) = delete;
  ScopedTableCellPaintHost& operator=(const ScopedTableCellPaintHost&) = delete;

 private:
  TableCellPaintHost* previous_;
};
