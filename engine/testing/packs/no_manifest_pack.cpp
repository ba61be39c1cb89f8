// A test library that is not a pack: it does not export orvane_pack_manifest.
extern "C" int orvane_something_else() { return 1; }
