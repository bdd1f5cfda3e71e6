// The image button's file-open dialog as plain values: the settings it keeps
// between openings and how a successful choice changes them. Paths and filters
// are UTF-16, as both window toolkits take them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Filter of the image types, as description and patterns joined by "|".
inline constexpr std::u16string_view kImageFilterText = u"图像文件|*.jpg;*.png;*.bmp;*.jpeg;*.gif";

struct DialogSettings {
  // Pairs of description and ";"-separated patterns, every part joined to the
  // next by "|"; empty lists all files.
  std::u16string filter;
  // Where the dialog starts; empty leaves the choice to the system.
  std::u16string initial_directory;
  // Offered as the starting file name; empty offers none.
  std::u16string file_name;

  friend bool operator==(const DialogSettings&, const DialogSettings&) = default;
};

// The settings after the user chose chosen_path (a full path) while the
// process's current directory is current_directory: the next opening lists the
// image types, starts in the current directory and offers chosen_path. A
// current directory whose code page 936 form does not fit in 260 bytes with its
// terminating NUL (or that could not be read: empty) gives an empty initial
// directory. A cancel does not call this: it changes nothing.
DialogSettings settings_after_choice(const DialogSettings& before, std::u16string_view chosen_path,
                                     std::u16string_view current_directory);

struct FilterPair {
  std::u16string description;
  std::u16string patterns;  // ";"-separated
  friend bool operator==(const FilterPair&, const FilterPair&) = default;
};

// The pairs of a "|"-joined filter: "图像文件|*.jpg;*.png" gives one pair. An
// empty part ends the list (as the "||" that closes a filter does); a
// description without patterns is dropped; empty gives no pairs.
std::vector<FilterPair> filter_pairs(std::u16string_view filter);

// The filter as the system's open dialog takes it: every "|" a NUL, ending in
// two NULs ("||" appended unless the text already ends with it). Empty stays
// empty (no filter at all).
std::u16string system_filter(std::u16string_view filter);

}  // namespace quillon
