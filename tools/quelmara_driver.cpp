// The stand-alone driver of quelmara (the shared front end with quelma).
#include "coupled/host/standalone.hpp"
#include "host/exports.hpp"
#include "tools/front_end.hpp"

int main(int argc, char** argv) {
  // A negative order count ends the run before quelma is called.
  const grating::FrontEnd fe{quelma, grating::coupled::print_banner, true, "quelmara_driver"};
  return grating::front_end_main(fe, argc, argv);
}
