#include "reports/pictures.h"

#include "picture/png.h"
#include "reports/heatmap.h"

namespace xor_grid {

Pictures::Pictures(const Plan& plan, OpenedFile* svg, OpenedFile* png, int scale)
    : plan_(plan), svg_(svg), png_(png), maps_(plan, png != nullptr, svg != nullptr, scale) {}

void Pictures::add(const PairCells& pair) {
  const Cell& first = pair.answer(0);
  if (maps_.svg_from_cells()) {
    cells_.push_back(first);
    if (!plan_.arithmetics().empty()) {
      notes_.push_back(pair.agree() ? "" : answers_note(plan_, pair));
    }
  }
  maps_.set({pair.pair, first});
}

Ending Pictures::finish(bool all) {
  if (!all) {
    return {};
  }
  int status = 0;
  if (svg_ != nullptr) {
    const std::string text =
        maps_.svg_from_cells()
            ? svg(Grid(plan_, cells_, plan_.arithmetics().empty() ? nullptr : &notes_))
            : maps_.svg();
    status = svg_->write(text, "nie mozna zapisac obrazu SVG");
  }
  if (png_ != nullptr) {
    const int png_status = png_->put_in_place(xor_picture::write_png(maps_.png(), png_->file()),
                                              "nie mozna zapisac obrazu PNG");
    status = png_status != 0 ? png_status : status;
  }
  return {status};
}

}  // namespace xor_grid
