#pragma once
// Runs an FFmpeg filter graph described in ffmpeg's own syntax (its sources inside it,
// one open output at the end) and hands every frame of that output to `each`: the
// reference that tests compare our audio with. Only for tests that link libavfilter.
#include <cstdint>  // UINT64_C, before FFmpeg's headers

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/frame.h>
}

#include <functional>
#include <string>

namespace kelmo::test {

// False when the graph cannot be parsed or configured.
inline bool runFilterGraph(const std::string& description, const std::function<void(const AVFrame&)>& each) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = nullptr;
    AVFilterContext* sink = nullptr;
    bool ran = false;
    if (avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, &outputs, nullptr) >= 0 && outputs &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) >= 0 &&
        avfilter_link(outputs->filter_ctx, unsigned(outputs->pad_idx), sink, 0) >= 0 &&
        avfilter_graph_config(graph, nullptr) >= 0) {
        AVFrame* frame = av_frame_alloc();
        while (av_buffersink_get_frame(sink, frame) >= 0) {
            each(*frame);
            av_frame_unref(frame);
        }
        av_frame_free(&frame);
        ran = true;
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graph);
    return ran;
}

}  // namespace kelmo::test
