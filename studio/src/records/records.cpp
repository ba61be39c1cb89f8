/*
 * Turns each record struct into JSON text by filling a RecordJson and passing it to write_record.
 * Keys come out in the order they are assigned, so moving a line changes the text.
 */
#include "studio/src/records/records.h"

#include "studio/src/records/record_json.h"

namespace orvane_studio {

std::string AppInfo::to_json() const {
    RecordJson r;
    r["device"] = device;
    r["sampleRate"] = f32_json(sample_rate);
    r["audioError"] = optional_text_json(audio_error);
    r["loops"] = loops;
    r["phrases"] = phrases;
    r["projectsDir"] = projects_dir;
    return write_record(r);
}

std::string MouseReply::to_json() const {
    RecordJson r;
    r["cursor"] = cursor;
    // Both branches need one type, so null is built as a RecordJson too.
    r["request"] = request ? RecordJson(*request) : RecordJson(nullptr);
    return write_record(r);
}

std::string GuiInfo::to_json() const {
    RecordJson r;
    r["error"] = optional_text_json(error);
    r["size"] = f32s_json(size);
    // The outlines are already JSON text; assigned to r they would come out as a quoted string.
    return with_member_text(write_record(r), "boxes", boxes);
}

std::string Meters::to_json() const {
    RecordJson r;
    r["peaks"] = f32s_json(peaks);
    r["values"] = f32s_json(values);
    r["latency"] = latency;
    r["source"] = optional_text_json(source);
    r["daw"] = daw;
    return write_record(r);
}

std::string Opened::to_json() const {
    RecordJson r;
    // The project text stays one escaped JSON string and is not nested as an object.
    r["json"] = json;
    r["error"] = optional_text_json(error);
    return write_record(r);
}

std::string AudioDevices::to_json() const {
    RecordJson r;
    r["default"] = optional_text_json(default_device);
    r["devices"] = devices;
    return write_record(r);
}

}  // namespace orvane_studio
