#pragma once
// FFmpeg's libavfilter opened at run time, for the benchmarks that put a filter of it
// (lut3d) beside ours; the program itself never uses it. open() gives none when the
// library or one of its calls is missing.
#include <dlfcn.h>

#include <cstdint>  // the constant macros libavutil asks of C++

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <type_traits>

namespace kelmo::bench {

struct AVFilterLibrary {
    void* handle = nullptr;
    decltype(&avfilter_get_by_name) getByName = nullptr;
    decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
    decltype(&avfilter_graph_create_filter) createFilter = nullptr;
    decltype(&avfilter_link) link = nullptr;
    decltype(&avfilter_graph_config) config = nullptr;
    decltype(&avfilter_graph_free) graphFree = nullptr;
    decltype(&av_buffersrc_add_frame_flags) addFrame = nullptr;
    decltype(&av_buffersink_get_frame) getFrame = nullptr;

    static const AVFilterLibrary* open() {
        static const AVFilterLibrary library = [] {
            AVFilterLibrary l;
            l.handle = dlopen("libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
            if (!l.handle) return l;
            auto find = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(l.handle, name)); };
            find(l.getByName, "avfilter_get_by_name");
            find(l.graphAlloc, "avfilter_graph_alloc");
            find(l.createFilter, "avfilter_graph_create_filter");
            find(l.link, "avfilter_link");
            find(l.config, "avfilter_graph_config");
            find(l.graphFree, "avfilter_graph_free");
            find(l.addFrame, "av_buffersrc_add_frame_flags");
            find(l.getFrame, "av_buffersink_get_frame");
            return l;
        }();
        const bool complete = library.getByName && library.graphAlloc && library.createFilter && library.link &&
                              library.config && library.graphFree && library.addFrame && library.getFrame;
        return complete ? &library : nullptr;
    }
};

}  // namespace kelmo::bench
