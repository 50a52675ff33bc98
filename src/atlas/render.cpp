#include "atlas/render.h"

#include <memory>
#include <utility>

#include "curve/picture.h"
#include "curve/record.h"
#include "picture/png.h"
#include "plan/plan.h"
#include "reports/heatmap.h"
#include "reports/map.h"
#include "reports/map_pictures.h"
#include "reports/text_report.h"
#include "text/number.h"

namespace xor_atlas {

std::optional<std::string> tile_png(const TileKey& key, const Cells& cells) {
  // The scale depends on the limit alone, not on the cells, so neighbouring tiles at one limit use
  // the same colours and join without a seam.
  const xor_grid::EpochRange scale{1, key.limit};
  xor_picture::Raster raster(kSide, kSide);
  std::size_t k = 0;  // cells row by row, as the pixels go
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      // set() takes the column first, hence j before i.
      raster.set(j, i, xor_grid::cell_colour(cells[k++], scale));
    }
  }
  return xor_picture::png(raster);
}

std::string tile_csv(const TileKey& key, const Cells& cells) {
  const xor_grid::Plan plan = xor_grid::Plan::grid(tile_rates(key), tile_betas(key), key.limit);
  std::string text = xor_grid::csv_header();
  text.reserve(static_cast<std::size_t>(kCells) * 40);
  for (std::uint64_t p = 0; p < plan.pair_count(); ++p) {
    text += xor_grid::csv_row(plan.rate(p), plan.beta(p), cells[p]);
  }
  return text;
}

std::optional<PointAnswers> point_answers(const TileKey& key, int i, int j,
                                          const std::function<bool()>& abandoned) {
  const double rate = value_at(key.z, key.y * kSide + static_cast<std::uint64_t>(i));
  const double beta = value_at(key.z, key.x * kSide + static_cast<std::uint64_t>(j));
  const std::string r = xor_text::shortest_text(rate);
  const std::string b = xor_text::shortest_text(beta);
  xor_curve::Record run({rate, r}, {beta, b}, xor_curve::columns_to_keep(), true);
  std::int64_t until_asked = 0;
  const bool whole = xor_curve::record_while(run, key.limit, [&](const xor_net::Network&, double) {
    if (--until_asked <= 0) {
      until_asked = 4096;
      return !abandoned();
    }
    return true;
  });
  if (!whole) {
    return std::nullopt;
  }
  const xor_run::Outcome o = run.outcome;
  PointAnswers answers;
  // The texts are numbers and Polish words without quotes or backslashes.
  answers.json = "{\"wsp_ucz\":\"" + r + "\",\"beta\":\"" + b +
                 "\",\"epoki\":" + std::to_string(o.epochs) + ",\"stan\":\"" +
                 xor_run::state_name(o.state) + "\",\"limit\":" + std::to_string(key.limit) +
                 ",\"polecenie\":\"printf '%s\\\\n' " + r + " " + b + " | xor_trainer\"}\n";
  answers.curve = xor_curve::learning_curve({run}, key.limit);
  answers.surface = xor_curve::surface(run, key.limit);
  return answers;
}

std::optional<std::string> view_svg(std::int64_t limit, int z, const ViewCells& view,
                                    const TileSource& tile) {
  std::vector<xor_grid::GridValue> rates;
  std::vector<xor_grid::GridValue> betas;
  for (std::uint64_t k = 0; k < view.rows; ++k) {
    const double v = value_at(z, view.row + k);
    rates.push_back({v, xor_text::shortest_text(v)});
  }
  for (std::uint64_t k = 0; k < view.columns; ++k) {
    const double v = value_at(z, view.column + k);
    betas.push_back({v, xor_text::shortest_text(v)});
  }
  const xor_grid::Plan plan = xor_grid::Plan::grid(std::move(rates), std::move(betas), limit);
  xor_grid::MapPictures maps(plan, false, true, 1);
  std::vector<xor_grid::Cell> cells;
  // The pairs row by row; each band of tiles is fetched once, at the first
  // row of the view it holds.
  const std::uint64_t side = kSide;
  std::vector<std::shared_ptr<const Cells>> band;
  std::uint64_t band_row = 0;
  for (std::uint64_t p = 0; p < plan.pair_count(); ++p) {
    const std::uint64_t r = view.row + plan.row(p);
    const std::uint64_t c = view.column + plan.column(p);
    if (band.empty() || r / side != band_row) {
      band_row = r / side;
      band.clear();
      for (std::uint64_t tx = view.column / side; tx <= (view.column + view.columns - 1) / side;
           ++tx) {
        band.push_back(tile({limit, z, tx, band_row}));
        if (!band.back()) {
          return std::nullopt;
        }
      }
    }
    const xor_grid::Cell& cell =
        (*band[c / side - view.column / side])[tile_cell(r % side, c % side)];
    maps.set({p, cell});
    if (maps.svg_from_cells()) {
      cells.push_back(cell);
    }
  }
  if (maps.svg_from_cells()) {
    return xor_grid::svg(xor_grid::Grid(plan, cells));
  }
  std::string text = maps.svg();
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace xor_atlas
