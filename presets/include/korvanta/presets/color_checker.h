#pragma once
// The colour-checker reference charts: compiled-in tables of CIELAB values (D50), and the holders
// that hand a chart's patch grid to the chart generator.

#include <cstdint>
#include <memory>
#include <vector>

namespace korvanta {

/// A chart: rows of patches, each patch three floats in the order L*, a*, b*.
using ColorCheckerTable = std::vector<std::vector<std::vector<float>>>;

/// SG140: 10 rows of 14 patches.
extern const ColorCheckerTable sg140_reference_lab;
/// SG96: 8 rows of 12 patches.
extern const ColorCheckerTable sg96_reference_lab;
/// CC24: 4 rows of 6 patches.
extern const ColorCheckerTable cc24_reference_lab;

/// One reference chart.
class ColorCheckerHolder : public std::enable_shared_from_this<ColorCheckerHolder> {
 public:
  /// The chart flattened row by row, patch by patch, three floats per patch (L*, a*, b*).
  virtual const std::vector<float>& get_buffer() const = 0;
  virtual std::uint64_t get_rows() const = 0;
  virtual std::uint64_t get_cols() const = 0;

 protected:
  ~ColorCheckerHolder() = default;
};

namespace impl {

class ColorCheckerHolder final : public korvanta::ColorCheckerHolder {
 public:
  /// Takes the first `rows` rows and `cols` patches of each. Throws `std::invalid_argument` when the
  /// table has fewer. Writes the grid's sizes to the standard output.
  ColorCheckerHolder(const ColorCheckerTable& table, std::uint64_t rows, std::uint64_t cols);

  const std::vector<float>& get_buffer() const override { return buffer; }
  std::uint64_t get_rows() const override { return rows; }
  std::uint64_t get_cols() const override { return cols; }

  std::vector<float> buffer;
  std::uint64_t rows;
  std::uint64_t cols;
};

}  // namespace impl

/// The three charts in the order of the chart choice: SG140, SG96, CC24.
std::vector<std::shared_ptr<korvanta::ColorCheckerHolder>> make_color_checker_holders();

}  // namespace korvanta
