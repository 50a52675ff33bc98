#include "atlas/render.h"

#include <memory>

#include "curve/picture.h"
#include "curve/record.h"
#include "reports/heatmap.h"
#include "reports/map.h"
#include "reports/map_pictures.h"
#include "reports/text_report.h"
#include "picture/png.h"
#include "text/number.h"

namespace xor_atlas {

std::optional<std::string> tile_png(const TileKey& key, const Cells& cells) {
  const xor_grid::EpochRange scale{1, key.limit};
  xor_picture::Raster raster(kSide, kSide);
  std::size_t k = 0;  // cells row by row, as the pixels go
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      raster.set(j, i, xor_grid::cell_colour(cells[k++], scale));
    }
  }
  return xor_picture::png(raster);
}

std::string tile_csv(const TileKey& key, const Cells& cells) {
  const std::vector<xor_grid::GridValue> rates = tile_rates(key);
  const std::vector<xor_grid::GridValue> betas = tile_betas(key);
  std::string text = xor_grid::csv_header();
  text.reserve(static_cast<std::size_t>(kCells) * 40);
  for (std::size_t i = 0; i < rates.size(); ++i) {
    for (std::size_t j = 0; j < betas.size(); ++j) {
      text += xor_grid::csv_row(rates[i], betas[j], cells[i * betas.size() + j]);
    }
  }
  return text;
}

PointAnswers point_answers(const TileKey& key, int i, int j,
                           const std::function<bool()>& abandoned) {
  const double rate = value_at(key.z, key.y * kSide + static_cast<std::uint64_t>(i));
  const double beta = value_at(key.z, key.x * kSide + static_cast<std::uint64_t>(j));
  const std::string r = xor_text::shortest_text(rate);
  const std::string b = xor_text::shortest_text(beta);
  xor_curve::Record run({rate, r}, {beta, b}, xor_curve::columns_to_keep(), true);
  std::int64_t until_asked = 0;
  xor_curve::record(run, key.limit, [&](const xor_net::Network&, double) {
    if (--until_asked <= 0) {
      until_asked = 4096;
      if (abandoned()) {
        throw Abandoned{};
      }
    }
  });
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
  xor_grid::MapPictures maps(rates, betas, limit, false, true, 1);
  std::vector<xor_grid::Cell> cells;
  // Row by row of tiles, each tile fetched once for all its rows in view.
  const std::uint64_t side = kSide;
  for (std::uint64_t ty = view.row / side; ty <= (view.row + view.rows - 1) / side; ++ty) {
    std::vector<std::shared_ptr<const Cells>> band;
    for (std::uint64_t tx = view.column / side; tx <= (view.column + view.columns - 1) / side;
         ++tx) {
      band.push_back(tile({limit, z, tx, ty}));
      if (!band.back()) {
        return std::nullopt;
      }
    }
    const std::uint64_t top = std::max(view.row, ty * side);
    const std::uint64_t bottom = std::min(view.row + view.rows, (ty + 1) * side);
    for (std::uint64_t r = top; r < bottom; ++r) {
      for (std::uint64_t c = view.column; c < view.column + view.columns; ++c) {
        const Cells& t = *band[c / side - view.column / side];
        const xor_grid::Cell& cell = t[(r % side) * side + c % side];
        const std::uint64_t index = (r - view.row) * view.columns + (c - view.column);
        maps.set({index, cell});
        if (maps.svg_from_cells()) {
          cells.push_back(cell);
        }
      }
    }
  }
  if (maps.svg_from_cells()) {
    return xor_grid::svg(xor_grid::Grid{rates, betas, cells, limit});
  }
  std::string text = maps.svg();
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace xor_atlas
