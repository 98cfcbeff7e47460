// ostrelin's process-wide profile records: the profile being handled.
#include "geometry/profile_records.hpp"

namespace grating {

ProfileRecords& profile_records() {
  static ProfileRecords records;
  return records;
}

}  // namespace grating
