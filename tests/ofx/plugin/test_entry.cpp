// The plug-in list of a test build of the shell: the product's factory with the masks the build
// is compiled with (KORVANTA_TEST_TOOL_MASK, KORVANTA_TEST_DEFAULT_ON_MASK).

#include "identity.h"
#include "plugin.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace product = korvanta::ofx::KorvantaHalationCuda_x86_64::v7;
    static auto* factory =
        new product::Factory(product::plugin_identifier, product::identifier_prefix, product::plugin_label,
                             product::plugin_description, product::version_label, KORVANTA_TEST_TOOL_MASK,
                             KORVANTA_TEST_DEFAULT_ON_MASK);
    ids.push_back(factory);
}

}  // namespace OFX::Plugin
