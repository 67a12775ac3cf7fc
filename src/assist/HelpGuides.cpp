/*
 * Picks a help topic for the current shot and supplies the steps of its guide. A guide is either a
 * fixed list from a table or one built in a switch, where helpers add the parts that depend on the
 * snapshot. The helpers for optional parts bring their own joining space and return an empty
 * string when there is nothing to say, so callers add them without a check. No state is kept
 * between calls and the snapshot is only read. Shortcuts and control names are written into the
 * texts, so changing one elsewhere needs an edit here.
 */
#include "assist/HelpGuides.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace kelmo {

namespace {

// The guides made of fixed sentences only.
const std::map<HelpTopic, std::vector<std::string>> kFixedGuides = {
    {HelpTopic(0), {"Press Ctrl+N, name your project and choose where to create its folder. Press Ctrl+I or drop photos and clips into the project.",
        "Choose one favorite in the filmstrip. Try Auto, then Compare. Double-click a slider to reset just that adjustment.",
        "Press Ctrl+E to export a new copy."}},
    {HelpTopic(1), {"For an untitled shoot, choose File → Save in New Folder. Named projects save edits automatically. Use Ctrl+S to save now or Ctrl+Shift+S for a copy.",
        "Press Ctrl+O to open a .kelmo or older .kelmo.json file. If originals moved, locate them, review the matches and save a copy. Keep linked LUTs in place.",
        "Press Ctrl+0 for Welcome. Continue resumes the last local session, including untitled edits."}},
    {HelpTopic(5), {"Pause a video and press T. Drag the handles or press I at the first frame to keep and O at the last.",
        "Press Space to preview the range. Choose Apply trim to use that range for A and B. Your original stays intact.",
        "To restore the full duration, open Trim Clip again, choose Full clip and apply it."}},
    {HelpTopic(6), {"Click Timeline in the filmstrip or press Ctrl+Shift+T. The first edit starts with the selected videos, or every video when no clips are selected.",
        "Drag the ruler to scrub. Click a clip to select it, drag the blue edges to trim, or drag its middle to reorder. Press Ctrl+B to split and Space to play.",
        "Open Canvas (Ctrl+Shift+K) to set resolution, background and cinema bars. Drag the picture, a corner or the round rotation handle. Hold Alt to bypass snapping.",
        "Add video with + Layer. Drag its lane to move it or pull the ends to trim. V1 sets movie length. Layers are picture only.",
        "Choose Transform → Motion for a quick animation. For your own move, click Add key, scrub ahead, then change the framing or opacity.",
        "Click Add audio or drop sound files here. Click a waveform to mix it, drag to move it or pull the ends to trim. Mixer also controls camera sound and can detach it.",
        "On Music, Duck under voice lowers the track while Voice clips play. Cut to beat trims nearby video cuts to detected beats. Press Ctrl+Z to undo.",
        "Export movie joins the cut into a High quality MOV or a smaller Share MP4. Choose Done to keep your timeline edits."}},
    {HelpTopic(7), {"Press Ctrl+E for the current shot or Ctrl+Shift+E for a group. Check which files and versions will be exported.",
        "Set Photo long edge and Video long edge separately. Custom sizes start at 128 pixels and go up to 16,384 for photos and MOV, or 1,920 for Share MP4.",
        "Kelmo fits the cropped image within that limit without enlarging it. Use Full size to keep the cropped resolution."}},
    {HelpTopic(8), {"Choose a reference photo or pause on a clip. Open Grade Shoot with Ctrl+Alt+G. Choose the whole shoot or a group you marked with Select.",
        "Describe the look once and press Return. Kelmo measures each shot and samples several frames in each video, then proposes one grade per file.",
        "Adjust Strength and Consistency. Check flagged shots and skip any you want to keep. Save to B preserves A. Use Ctrl+Z to undo the batch."}},
    {HelpTopic(9), {"Choose a photo or pause on a representative video frame. Open Visual Grade above Looks or press Ctrl+Shift+G.",
        "Describe the result you want, such as “Subtle cinema, a little warmer”. Press Return and compare the suggestion with your current edit.",
        "Adjust the amount and save to B when ready. A stays intact. For video, the grade applies to the whole clip. Use Ctrl+Z to undo."}},
    {HelpTopic(17), {"Click Browse beside Looks or press Ctrl+L. Choose Resolve, Downloads, My looks or your own .cube files.",
        "Drag Strength to change the preview and use Compare to see the effect on this shot.",
        "Press F to favorite an imported LUT and keep a local copy."}},
    {HelpTopic(19), {"MOV is a container. Neither the file extension nor 6K resolution tells you whether a clip is RAW.",
        "Kelmo develops supported RAW photos. Its video controls adjust decoded frames. They cannot change the ISO recorded in camera.",
        "Use Exposure for brightness and W on a still or paused frame to sample white balance."}},
    {HelpTopic(21), {"Choose a photo or pause a video. Press P or click Pin below the image to freeze the current edit on the left.",
        "Use the arrow keys to review other shots on the right, or switch between A and B. Adjustments to the current shot leave the pinned preview unchanged.",
        "Press P again to unpin. Pinning leaves your Match reference, selection and exports unchanged."}},
    {HelpTopic(22), {"On a photo or paused clip, press Z for 100% or double-click the detail you want to inspect. Press Z again for Fit.",
        "Drag or scroll with two fingers to pan. Pinch or use the minus and plus buttons to change magnification. Compare by dragging the divider.",
        "Starting playback returns to Fit. Zoom only changes the viewer. Use Crop and Straighten to change the exported framing."}},
    {HelpTopic(26), {"Choose a clip and press Space to play or pause. The speaker affects preview audio only.",
        "Pause on a representative frame for Auto or Match. Press T to choose the range to keep.",
        "Playback uses a smaller preview and may skip frames. Check motion in the finished export."}},
    {HelpTopic(27), {"Use Ctrl+E for the current shot. For a group, use Select and mark the shots, then press Ctrl+Shift+E. Check the file count and each active version.",
        "Press F to pick, X to reject or U to clear the flag. Choose File → Export Picks to deliver just your picks. Export Set includes rejects.",
        "Choose Share MP4 for a smaller H.264 video with stereo AAC when sound is present. Use Share after export to open the export folder in Files.",
        "High quality MOV keeps 10-bit HEVC. Use JPEG for sharing photos and 16-bit TIFF for further editing.",
        "Named projects default to the Exports folder beside the project file. Choose Change for another destination. Untitled shoots ask where to export."}},
    {HelpTopic(29), {"Kelmo first looks for a direct topic. With on-device AI enabled, the on-device language model can interpret other typed questions. It receives only your question.",
        "Ask Kelmo adds settings and preview statistics locally. Visual Grade separately analyzes pixels on this computer. The language model receives no images.",
        "Advice is read-only. Kelmo keeps no question history. You can switch off AI and use topics and local search."}},
    {HelpTopic(30), {"I couldn’t match that to a Kelmo topic. Ask one question about a control, a color problem, matching or export.",
        "Try “How do I fix yellow walls?” or use Browse topics to choose a guide."}},
};

// Shared by the too-bright and too-dark guides. It is a plain character pointer, so the text
// joined before it must already be a std::string.
const char* const kClippingHint =
    "Press J to toggle clipping warnings. Blue stripes ↗ mark near black, red stripes ↘ mark near white. The stripes "
    "never appear in exports.";
// Used as the first step of the three colour cast guides and the last step of the natural colour
// guide, so an edit must read well in both places.
const char* const kEyedropperHint =
    "Press W and click a neutral gray surface away from glare. Skip the eyedropper if the scene has no reliable "
    "neutral.";

// The trailing space lets the next sentence follow directly. When nothing plays the result is
// empty and the step starts with its own text.
std::string pauseHint(const HelpSnapshot& s) { return s.playing ? "Press Space to pause first. " : ""; }

// The order of the tests matters: while B is showing the way back to A is offered, whether or not
// an alternate is flagged. The advice to copy A into B is left for when no B edit exists. There is
// no trailing space, so a caller adding more text supplies it.
std::string versionHint(const HelpSnapshot& s) {
    if (s.showingB) return "You’re working on B. Press Ctrl+1 to view A.";
    if (s.hasAlternate) return "Press Ctrl+2 to review the existing B edit.";
    return "Press Ctrl+2 to copy A into B before experimenting.";
}

// Each format passed in may hold one or two conversions, and they must be for doubles. With one
// conversion the second argument is ignored, as printf allows. A result longer than 95 characters
// is cut short instead of running past the buffer, so a longer format needs a larger one.
std::string formatted(const char* format, double a, double b = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Begins with a space because it is added after a finished sentence. Without a shot there are no
// values to quote, so it adds nothing. Values are rounded to whole numbers: a warmth of 12.4 and a
// tint of −3 give " Current Warmth 12, Tint -3."
std::string currentValues(const HelpSnapshot& s) {
    return s.kind ? formatted(" Current Warmth %.0f, Tint %.0f.", s.warmth, s.tint) : "";
}

// A missing percentage means no sentence at all, while a measured zero is still reported as
// "0.0%". With 2.34 and "white" it gives "2.3% of this preview is near white. ", ending in a space
// for the hint that follows.
std::string shareOf(const std::optional<double>& percent, const char* what) {
    if (!percent) return "";
    return HelpGuides::percentText(*percent) + " of this preview is near " + what + ". ";
}

// Builds one guide for three related topics; only the middle step depends on which was asked.
std::vector<std::string> colourGuide(HelpTopic topic, const HelpSnapshot& s) {
    // The last branch takes whatever is not one of the first two, which is tooBlue for the calls
    // made from guide(). Another topic routed here would get the blue cast advice unless it has
    // its own branch.
    const char* sentence = topic == HelpTopic::whiteBalance ? "Use Warmth for blue or yellow, and Tint for green or magenta."
                           : topic == HelpTopic::tooYellow  ? "Move Warmth left in small steps to cool yellow or orange tones."
                                                            : "Move Warmth right in small steps to counter a blue cast.";
    return {pauseHint(s) + kEyedropperHint, sentence + currentValues(s),
            "Check skin and neutral surfaces with Compare. Press Ctrl+Z to undo the sample."};
}

// Builds the guide for the three ways of matching, which share their first and last steps and
// differ in the sentence placed after the count of receiving shots.
std::vector<std::string> matchGuide(HelpTopic topic, const HelpSnapshot& s) {
    // As in the colour guide, the final branch is the fallback; of the topics guide() sends here,
    // shareLookOnly reaches it.
    const char* sentence =
        topic == HelpTopic::matchScene
            ? "Use Match to balance brightness and color and share the look. Check faces and windows afterward."
        : topic == HelpTopic::matchBrightnessOnly
            ? "Open the arrow beside Match and choose Match exposure only to preserve each shot’s colors."
            : "Open the arrow beside Match and choose Apply look only to keep individual exposure and white balance.";
    // Tests whether a selection count is present, not its size, so a count of 0 also gets the text
    // about the star and the thumbnails.
    return {pauseHint(s) + (s.selectedCount ? "The star marks the reference. Click thumbnails to include or exclude them."
                                            : "Choose your favorite as the reference. Use Select to limit the edit to one scene."),
            HelpGuides::shareSentence(s) + " " + sentence,
            "Each shot keeps its camera conversion, crop, masks and trim. Press Ctrl+Z to undo the whole batch."};
}

}  // namespace

// Without a kind the line stops at "No shot selected", which also guards the dereference of the
// kind further down.
std::string HelpGuides::statusLine(const HelpSnapshot& s) {
    if (!s.kind) return "No shot selected";
    const std::string separator = "   ·   ";
    // A present selection count takes precedence over the number of shots, even at 0, which reads
    // "0 selected". The singular is needed only for the shot count, as "selected" does not change
    // with number.
    std::string count = s.selectedCount ? std::to_string(*s.selectedCount) + " selected"
                        : s.shotCount == 1 ? std::string("1 shot")
                                           : std::to_string(s.shotCount) + " shots";
    // The exposure carries its sign, also at zero. For a kind of "Photo", version A, exposure 0.5
    // and three shots with no selection, the line is "Photo   ·   Version A   ·   +0.50 EV   ·   3
    // shots".
    return *s.kind + separator + "Version " + (s.showingB ? "B" : "A") + separator + formatted("%+.2f EV", s.exposure) +
           separator + count;
}

// Chooses the suggestion by the first condition that holds, so the order is the priority. Problems
// come before playback, and playback before the look of the picture: a playing clip with a missing
// LUT gets exportFailed, and one with 5% near white gets playClip.
HelpTopic HelpGuides::defaultTopic(const HelpSnapshot& s) {
    if (!s.kind) return HelpTopic::startEditing;
    if (s.missingLUT || s.failed) return HelpTopic::exportFailed;
    if (s.playing) return HelpTopic::playClip;
    // Strictly above one percent: 1.0 passes on to the next test and 1.2 stops here. Without a
    // measurement the test is skipped.
    if (s.nearWhite && *s.nearWhite > 1.0) return HelpTopic::tooBright;
    // A selection that is present, whatever its count, leads to matching; with none the advice
    // stays with the single shot.
    if (!s.selectedCount) return HelpTopic::naturalColor;
    return HelpTopic::matchScene;
}

// Suggests about half the present strength for comparison; guide() uses it when the snapshot has a
// look strength.
std::string HelpGuides::lookStrengthTip(std::int64_t n) {
    // Integer division drops the remainder, so 80 gives 40 and 45 gives 22. At 1 the half would be
    // 0, which would suggest no look at all, so 1 is kept. Zero and negative strengths have no
    // useful half and suggest 25.
    const std::int64_t m = n < 1 ? 25 : n == 1 ? 1 : n / 2;
    return "Your look is at " + std::to_string(n) + "%. Try " + std::to_string(m) + "% and compare it with Clean.";
}

// Takes a percentage, not a fraction: 2.34 gives "2.3%".
std::string HelpGuides::percentText(double percent) {
    // A tiny share such as 0.04 would print as "0.0%" and look like none. Exact zero does not
    // enter this branch and does print "0.0%".
    if (percent > 0 && percent < 0.1) return "<0.1%";
    return formatted("%.1f%%", percent);
}

// Says how many shots a match would change, or how to get enough shots when there are too few.
std::string HelpGuides::shareSentence(const HelpSnapshot& s) {
    // Without a selection the whole shoot counts. A selection replaces that number even when it is
    // smaller.
    const std::int64_t n = s.selectedCount.value_or(s.shotCount);
    // One of the n shots is the reference and receives nothing, hence n − 1. Two shots with A
    // showing give "1 other shot will receive version A.", and five give "4 other shots will
    // receive version A."
    if (n > 1)
        return std::to_string(n - 1) + (n == 2 ? " other shot" : " other shots") + " will receive version " +
               (s.showingB ? "B" : "A") + ".";
    // Reached with a count of one or less. If the shoot holds more shots, the selection is what is
    // too small, so the filmstrip is pointed out; otherwise more shots must be added first.
    return s.shotCount > 1 ? "Click the other shots in the filmstrip to include them."
                           : "Add at least two shots with similar lighting.";
}

// Returns the steps of a topic in display order, as a list the caller owns. Topics without fixed
// text are built afresh from the snapshot on each call, so their steps can change as playback,
// version or selection do.
std::vector<std::string> HelpGuides::guide(HelpTopic topic, const HelpSnapshot& s) {
    // The table is searched first, so a topic listed there never reaches the switch, and a case
    // added for it would have no effect until its entry is removed. Its keys are numbers cast to
    // topics: renumbering the topics would attach these texts to other ones without a compile
    // error.
    if (auto fixed = kFixedGuides.find(topic); fixed != kFixedGuides.end()) return fixed->second;
    // Kept as a std::string so that the literals below can be added to it. It goes in front of the
    // first step that needs a still frame, which is not the first step in every guide.
    const std::string pause = pauseHint(s);
    switch (topic) {
        case HelpTopic::denoise:
            return {pause + "Press D and drag on the thumbnail to check a noisy area at 100%. Compare fine detail with Split.",
                    "Try Noise reduction 50 and Keep detail 60. For heavy noise try Strong (85 and 45). Use Gentle if "
                    "texture looks too smooth.",
                    "On clips, use Temporal to combine nearby frames. Lower it if fast motion looks soft. Choose your "
                    "shots and apply. Press Ctrl+Z to undo."};
        case HelpTopic::cropAndStraighten:
            return {pause + "Press C. Choose an aspect ratio or zoom in, then drag the image to reframe.",
                    "Use Straighten to level the horizon. Kelmo trims the edges to keep the picture filled. Check the "
                    "cropped pixel size.",
                    "Turn off Guides to review the result. Apply changes the active version. Reset crop restores the "
                    "original framing."};
        case HelpTopic::localMasks:
            return {pause + "Press M and click on the image to add a mask. Drag to move it. Radius sets its size and "
                            "Feather softens its edge.",
                    "Adjust Exposure, Warmth or Saturation. Choose Adjust outside the circle to change the surrounding "
                    "area. Use Add mask for another region.",
                    "To follow a moving subject, place the circle over a clear feature and click Track motion. Scrub to "
                    "check coverage before applying. Trim first to restrict tracking."};
        case HelpTopic::naturalColor:
            // The version advice comes first here, so the pause hint moves to the second step,
            // where the work on the picture begins.
            return {versionHint(s),
                    pause + "Choose Clean to remove the creative effect. Try Auto for a starting balance and check skin "
                            "tones in Compare.",
                    kEyedropperHint};
        case HelpTopic::whiteBalance:
        case HelpTopic::tooYellow:
        // The topic is passed on because the shared builder still has to choose its middle
        // sentence by it.
        case HelpTopic::tooBlue: return colourGuide(topic, s);
        case HelpTopic::tooBright:
            // The first step can join three parts. For a playing clip with 3.2% near white it
            // reads "Press Space to pause first. 3.2% of this preview is near white. " and then
            // the clipping hint. Paused and without a measurement, only the clipping hint remains.
            return {pause + shareOf(s.nearWhite, "white") + kClippingHint,
                    "If a face or wall is too bright, lower Exposure by about 0.25 EV and check it again. For just the "
                    "brightest areas, lower Highlights instead.",
                    "Small lights can stay bright. Detail clipped during capture may be gone."};
        case HelpTopic::tooDark:
            // Mirrors the too-bright guide but quotes the share near black.
            return {pause + shareOf(s.nearBlack, "black") + kClippingHint,
                    "If the whole shot is dark, try raising Exposure by 0.25 EV. If the windows already look right, "
                    "lift Shadows instead.",
                    versionHint(s) + " Raising exposure can reveal noise."};
        case HelpTopic::subtleFilmLook:
            // No pause hint is given in this guide, so a playing clip does not change its text.
            // The second step halves a known look strength, or names a starting look when there is
            // none.
            return {versionHint(s),
                    s.lookStrength ? lookStrengthTip(*s.lookStrength)
                                   : "Try Winter at 35% strength. Raise it slowly until you like the result.",
                    "Keep camera conversion separate. Strength adjusts the creative effect only."};
        case HelpTopic::logConversion:
            // Only this first step depends on the snapshot; the steps on profiles are the same
            // with or without a conversion.
            return {s.hasCameraConversion
                        ? "This shot already has a camera conversion. Check its profile before adding any creative look."
                        : "Check the recording profile first. A flat image alone doesn’t identify log footage.",
                    "Check Camera above Looks. On import, Kelmo converts confirmed log footage to Rec.709. A camera "
                    "model alone doesn’t identify the recording profile.",
                    "Under From, match the exact curve and gamut. Sony S-Log3 and Canon Log 3 each offer several "
                    "gamuts. Under To, choose Rec.709 for SDR or another camera encoding.",
                    "For an unlisted profile, use Choose file to load its conversion .cube. This replaces the built-in "
                    "conversion. For example, DJI D-Log M needs its own LUT."};
        case HelpTopic::twoVersions:
            return {versionHint(s),
                    "Ctrl+1 shows A and Ctrl+2 shows B. Compare shows the base image and your edits with the same "
                    "framing.",
                    "Matching targets the reference version across the chosen shots. Check each active version before "
                    "export. Ctrl+Z undoes a change in this session."};
        case HelpTopic::matchScene:
        case HelpTopic::matchBrightnessOnly:
        // The matching topics share a builder that reads the selection as well as the playing
        // state.
        case HelpTopic::shareLookOnly: return matchGuide(topic, s);
        case HelpTopic::exportFailed:
            // defaultTopic() suggests this topic both for a missing LUT and for a failure, and
            // this step tells the two apart. When both are set, the LUT text wins.
            return {s.missingLUT ? "This shot has a missing LUT. Restore it at its original path and reopen Kelmo, or "
                                   "replace the effect."
                                 : "Check that the originals and LUTs are still accessible. Use Add to reopen a missing "
                                   "source after restoring it.",
                    "Check available space and write access in the destination folder.",
                    "After cancelling, choose Resume to finish the batch. Retry failed repeats failed files. Completed "
                    "copies stay in the folder."};
        // A topic with neither a table entry nor a case gives an empty list, so callers must cope
        // with no steps. This default also keeps compilers from warning about an unhandled topic,
        // so a new one has to be added by hand here or in the table.
        default: return {};
    }
}

}  // namespace kelmo
