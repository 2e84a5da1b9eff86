// A shared library in a bundle that is not an OpenFX plug-in: it exports neither entry point.

extern "C" __attribute__((visibility("default"))) int korvanta_not_an_ofx_plugin() { return 0; }
