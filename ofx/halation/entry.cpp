// The plug-in list the binary's entry points hand the host: the product's one factory.

#include "identity.h"
#include "plugin.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace product = korvanta::ofx::KorvantaHalationCuda_x86_64::v7;
    try {
        static auto* factory =
            new product::Factory(product::plugin_identifier, product::identifier_prefix, product::plugin_label,
                                 product::plugin_description, product::version_label, product::tool_mask,
                                 product::default_on_mask);
        ids.push_back(factory);
    } catch (...) {
        // The host then sees no plug-in: a factory that cannot be built cannot describe anything.
    }
}

}  // namespace OFX::Plugin
