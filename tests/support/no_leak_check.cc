// Linked into the unload probe in sanitizer builds only: the library's
// context lives until the process ends by design, and once the game has
// unloaded the (pinned) library the leak checker no longer looks into its
// globals, reports that context as a leak and trips over the unloaded
// module. The sanitizer runtime finds this hook in the dynamic symbol table.
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return 1; }
