#pragma once
// Documents for the project-file tests: one with every part a project can hold, and
// a scratch folder to write projects into.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "projects/Projects.h"
#include "support/BoxWriter.h"

namespace kelmo::test {

inline Url fileURL(const std::string& path) { return Url::fromFilePath(path); }

// A shot of the given file with the default grade, balanced.
inline Frame shotAt(const std::string& path) {
    Frame frame{fileURL(path)};
    frame.needsBalance = false;
    return frame;
}

// A document with every part a project holds: clip and photos with both versions,
// masks with a track, crop, every optional grade value, two linked LUTs (and one no
// grade uses), a timeline with motion and levels, a mix with a sound, and a canvas.
inline Session documentWithEveryPart() {
    Session s;
    Frame clip = shotAt("/Shoots/Trip day/A001.mov");
    Grade& g = clip.grade;
    g.look = "Night";
    g.mix = 0.75;
    g.exposure = 0.3;
    g.warmth = -12.5;
    g.tint = 4;
    g.shadows = 10;
    g.highlights = -20;
    g.color = 6;
    g.contrastAmount = 12;
    g.camera = "Panasonic V-Log → SDR";
    g.logExposure = 0.5;
    g.cameraBypassed = false;
    g.crop = Framing{1.5, 1.2, -3.5, 0.4, 0.6};
    LocalMask tracked{0.3, 0.4, 0.25, 0.5, false, 0.7, -10, 5, std::nullopt};
    tracked.track = MaskTrack{{{1, 0.2, 0.3, 1}, {2.5, 0.25, 0.35, 1.1}}, 0.5, 5, true, false, 1};
    g.masks = std::vector<LocalMask>{LocalMask{0.25, 0.2, 0.3, 0.65, true, 0, 20, -10, std::nullopt}, tracked};
    g.reduction = 30;
    g.retainedDetail = 40;
    g.temporalAmount = 10;
    Grade b;
    b.look = "Day";
    b.exposure = -0.1;
    clip.alternate = b;
    clip.versionB = true;
    clip.position = 0.25;
    clip.trim = ClipRange{1.5, 8};
    clip.detectedCamera = CameraProfile::vLog;
    clip.flag = ShotFlag::pick;

    Frame raw = shotAt("/Shoots/Trip day/IMG_0002.CR3");
    raw.grade.look = "Winter";
    raw.grade.mix = 0.1 + 0.2;  // a number whose shortest form is long
    raw.flag = ShotFlag::reject;
    raw.needsBalance = true;
    Frame photo = shotAt("/Shoots/Trip day/Caf\xC3\xA9 \"noon\".jpg");
    photo.grade.look = "Mono";

    s.items = {clip, raw, photo};
    s.selected = raw.url;
    s.luts = {{"Night", fileURL("/LUTs/Night Look.cube")},
              {"Day", fileURL("/LUTs/day.cube")},
              {"Spare", fileURL("/LUTs/spare.cube")}};  // no grade uses it

    TimelineCut moving;
    moving.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    moving.source = clip.url;
    moving.start = 1.5;
    moving.end = 6;
    ClipMotion motion;
    motion.pose = LayerPose{0.5, 0.5, 1.2, 5, 1};
    motion.blend = LayerBlend::screen;
    motion.keys = {LayerKey{0, LayerPose{}}, LayerKey{2, LayerPose{0.6, 0.4, 1.5, -10, 0.8}}};
    motion.crop = Framing{16.0 / 9.0, 1.5, 0, 0.5, 0.5};
    moving.motion = motion;
    moving.sound = TimelineLevel{0.8, 0.5, 1};
    TimelineCut still;
    still.id = *Uuid::parse("0C247A3E-6E5F-495A-93FC-E621E1F8C36C");
    still.source = clip.url;
    still.start = 6;
    still.end = 8;
    still.muted = true;
    s.timeline = std::vector<TimelineCut>{moving, still};

    TimelineSound sound;
    sound.id = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    sound.source = fileURL("/Music/theme.m4a");
    sound.offset = 0.5;
    sound.end = 30;
    sound.level = TimelineLevel{0.9, 1, 2};
    sound.role = TimelineRole::voice;
    sound.ducking = true;
    s.audioMix = TimelineMix{{}, {sound}, 0.9};

    VideoLayer layer;
    layer.id = *Uuid::parse("99999999-8888-4777-8666-555555555555");
    layer.source = clip.url;
    layer.start = 2;
    layer.end = 4;
    layer.offset = 1;
    layer.motion.pose = LayerPose{0.7, 0.3, 0.4, 0, 0.9};
    s.canvas = TimelineCanvas{1920, 1080, 0x102030, 0.1, {layer}};
    return s;
}

// Changes shot `index` of a document (its shots are shared, immutable values).
template <class Change>
void editShot(Session& document, std::size_t index, Change&& change) {
    document.items.update(index, std::forward<Change>(change));
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Moves a file's modification time, as another program saving it would.
inline void touch(const std::string& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A project file path in the folder, and its URL.
struct ProjectFolder {
    ScratchFolder folder;
    std::string path(const std::string& name) const { return folder.pathOf(name); }
    Url url(const std::string& name) const { return folder.urlOf(name); }
};

}  // namespace kelmo::test
