// A project whose only module, "rec", is a "chorus" between input and output,
// with one parameter "p" (0 to 10): the test packs that provide "chorus" (the
// run recorder, the chorus marker) play in it.
#pragma once

namespace orvane::plugin::testing {

inline constexpr const char* kRecorderProject = R"({
  "orvane": 0,
  "product": { "id": "com.example.runs", "name": "Runs", "vendor": "Ex" },
  "graph": {
    "nodes": [ { "id": "in", "type": "input" }, { "id": "rec", "type": "chorus" },
               { "id": "out", "type": "output" } ],
    "connections": [ "in -> rec", "rec -> out" ]
  },
  "parameters": [ { "id": "p", "min": 0, "max": 10, "default": 1 } ]
})";

}  // namespace orvane::plugin::testing
