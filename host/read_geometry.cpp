// read_geometry.
#include "host/read_geometry.hpp"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace grating {

// Loads the whole file in binary mode, walks it line by line and copies what follows the
// "Profiles" line into a new buffer.
void read_geometry(const char* file_name, char** out) {
  std::string text;
  std::ifstream in(file_name, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    bool found = false;
    std::size_t pos = 0;
    while (pos < all.size()) {
      std::size_t end = all.find('\n', pos);
      const bool has_end = end != std::string::npos;
      if (!has_end) end = all.size();
      const std::string line = all.substr(pos, end - pos);
      if (found) {
        text += line;
        text += '\n';
      } else if (line.compare(0, 8, "Profiles") == 0) {
        found = true;
      }
      // Without a final line feed pos ends one past the size, so "Profiles\na" gives "a\n", while
      // "Profiles\na\n" gives "a\n\n".
      pos = end + 1;
      // A final line end is followed by one more (empty) line.
      if (has_end && pos == all.size() && found) text += '\n';
    }
  }
  char* buf = new char[text.size() + 1];
  std::memcpy(buf, text.c_str(), text.size() + 1);
  *out = buf;
}

}  // namespace grating
