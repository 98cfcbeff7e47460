// get_hexaddr: a host block's address as text, and its registration.
#include "host/hexaddr.hpp"

#include <cstdio>
#include <memory>

#include "input/profile_blocks.hpp"

namespace grating {

void get_hexaddr_impl(void* address, char** out) {
  auto text = std::make_unique<char[]>(kAddressDigits + 1);
  address_to_hex(address, text.get());
  text[kAddressDigits] = '\0';
  profile_block_registry().add_host_block(address);
  std::printf("get_hexaddr 1\nget_hexaddr 2\nget_hexaddr 3\nnix=%s\n", text.get());
  std::fflush(stdout);
  *out = text.release();
}

}  // namespace grating
