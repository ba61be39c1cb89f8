#include "studio/src/records/records.h"

#include "studio/src/records/record_writer.h"

namespace orvane_studio {

std::string AppInfo::to_json() const {
    return RecordWriter()
        .text("device", device)
        .f32("sampleRate", sample_rate)
        .optional_text("audioError", audio_error)
        .texts("loops", loops)
        .texts("phrases", phrases)
        .text("projectsDir", projects_dir)
        .finish();
}

std::string MouseReply::to_json() const {
    return RecordWriter().i32("cursor", cursor).optional_value("request", request).finish();
}

std::string GuiInfo::to_json() const {
    return RecordWriter()
        .optional_text("error", error)
        .f32s("size", size)
        .value("boxes", boxes)
        .finish();
}

std::string Meters::to_json() const {
    return RecordWriter()
        .f32s("peaks", peaks)
        .f32s("values", values)
        .i32("latency", latency)
        .optional_text("source", source)
        .u64("daw", daw)
        .finish();
}

std::string Opened::to_json() const {
    return RecordWriter().text("json", json).optional_text("error", error).finish();
}

std::string AudioDevices::to_json() const {
    return RecordWriter()
        .optional_text("default", default_device)
        .texts("devices", devices)
        .finish();
}

}  // namespace orvane_studio
