// Pictures writes a grid's pictures once its sweep is over: the heatmap
// (SVG) and the PNG map.
#pragma once

#include <string>
#include <vector>

#include "plan/plan.h"
#include "reports/map_pictures.h"
#include "reports/opened_file.h"
#include "reports/output.h"

namespace xor_grid {

class Pictures : public Output {
 public:
  // Writes each picture to its file when given one (opened before the
  // sweep).
  // Under several arithmetics the heatmap shows the first one's answers
  // and outlines the cells whose answers differ. `plan` is a grid and
  // outlives the pictures.
  Pictures(const Plan& plan, OpenedFile* svg, OpenedFile* png, int scale);
  void add(const PairCells& pair) override;
  // Writes the pictures and puts them in place, once every pair came; says
  // why each that could not be was not, in the order SVG, PNG.
  Ending finish(bool all) override;

 private:
  const Plan& plan_;
  OpenedFile* svg_;
  OpenedFile* png_;
  MapPictures maps_;
  std::vector<Cell> cells_;         // for a heatmap that draws every cell
  std::vector<std::string> notes_;  // under several arithmetics, as Grid::notes
};

}  // namespace xor_grid
