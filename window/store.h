#pragma once

#include <optional>
#include <string>

namespace zam::window {

// The per-user store's name (the program's title, which heads the About window too) and its one
// section; every key of the window lies there.
inline constexpr char kStoreName[] = "ZAM";
inline constexpr char kStoreSection[] = "Settings";

// The per-user store of text values, at section kStoreSection of the store named kStoreName (on
// Linux ~/.config/ZAM/ZAM.conf, on Windows the registry under HKEY_CURRENT_USER\Software\ZAM\ZAM).
// A view gives the model one; QSettings stands behind it in the Qt view.
class Store {
 public:
  virtual ~Store() = default;
  // The text stored under key; none when the key is absent.
  virtual std::optional<std::string> read(const std::string& key) = 0;
  virtual void write(const std::string& key, const std::string& value) = 0;
  // Makes what was written durable.
  virtual void flush() = 0;
};

// The text stored under key without the blanks around it, "" when the key is absent. Blanks are
// those of any script (U+3000 and the other Unicode spaces too), as a text box would trim them.
std::string storedText(Store& store, const std::string& key);

// The text without the blanks, line ends and other Unicode spaces at its ends (UTF-8).
std::string trimmed(const std::string& text);

}  // namespace zam::window
