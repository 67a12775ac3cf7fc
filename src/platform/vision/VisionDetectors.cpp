#include "platform/vision/VisionDetectors.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#ifndef KELMO_FACE_CASCADE
#define KELMO_FACE_CASCADE ""
#endif

namespace kelmo::vision {
namespace {

cv::Mat rgbOf(const RasterView& raster) {
    cv::Mat rgba(raster.height, raster.width, CV_8UC4, const_cast<std::uint8_t*>(raster.pixels),
                 static_cast<std::size_t>(raster.rowBytes));
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

cv::Mat grayOf(const RasterView& raster) {
    cv::Mat rgba(raster.height, raster.width, CV_8UC4, const_cast<std::uint8_t*>(raster.pixels),
                 static_cast<std::size_t>(raster.rowBytes));
    cv::Mat gray;
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    return gray;
}

bool usable(const RasterView& raster) {
    return raster.pixels && raster.width > 0 && raster.height > 0 && raster.rowBytes >= raster.width * 4;
}

Box normalised(const cv::Rect& r, int width, int height, double confidence) {
    return {double(r.x) / width, double(r.y) / height, double(r.width) / width, double(r.height) / height,
            confidence};
}

// The cascade is loaded once; a CascadeClassifier is not safe to share between
// threads, so each thread keeps its own copy of the loaded one.
std::optional<cv::CascadeClassifier> faceCascade() {
    static const bool available = [] {
        cv::CascadeClassifier probe;
        return probe.load(KELMO_FACE_CASCADE);
    }();
    if (!available) return std::nullopt;
    thread_local std::optional<cv::CascadeClassifier> cascade;
    if (!cascade) {
        cascade.emplace();
        if (!cascade->load(KELMO_FACE_CASCADE)) {
            cascade.reset();
            return std::nullopt;
        }
    }
    return cascade;
}

}  // namespace

std::optional<std::vector<Box>> detectFaces(const RasterView& raster) {
    if (!usable(raster)) return std::nullopt;
    auto cascade = faceCascade();
    if (!cascade) return std::nullopt;
    try {
        cv::Mat gray = grayOf(raster);
        // No histogram equalisation: on our rasters it lifts texture (rock faces beside a
        // waterfall) to eight or nine agreeing windows, against two or three without it,
        // while a frontal portrait keeps its 36 either way.
        std::vector<cv::Rect> found;
        std::vector<int> neighbours;
        // minNeighbors 1 keeps every grouped face with its count of agreeing windows,
        // which becomes its confidence: twelve or more windows are full confidence, so the
        // analysis's 0.5 keeps faces on which six or more windows agree. On the test
        // photographs every false face (rock beside a waterfall, raised hands) gathers two
        // to four windows and the frontal portrait 36.
        const int smallest = std::max(12, std::min(raster.width, raster.height) / 40);
        cascade->detectMultiScale(gray, found, neighbours, 1.1, 1, 0, cv::Size(smallest, smallest));
        std::vector<Box> faces;
        for (std::size_t i = 0; i < found.size(); ++i) {
            double confidence = std::min(1.0, (i < neighbours.size() ? neighbours[i] : 0) / 12.0);
            faces.push_back(normalised(found[i], raster.width, raster.height, confidence));
        }
        return faces;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<Box>> detectSalientObjects(const RasterView& raster) {
    if (!usable(raster)) return std::nullopt;
    try {
        cv::Mat rgb = rgbOf(raster);
        cv::saliency::StaticSaliencySpectralResidual saliency;
        cv::Mat map, binary;
        if (!saliency.computeSaliency(rgb, map)) return std::nullopt;
        if (!saliency.computeBinaryMap(map, binary)) return std::nullopt;
        if (binary.size() != rgb.size()) cv::resize(binary, binary, rgb.size(), 0, 0, cv::INTER_NEAREST);
        if (binary.type() != CV_8U) binary.convertTo(binary, CV_8U);
        cv::Mat labels, stats, centroids;
        int count = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
        std::vector<Box> boxes;
        for (int i = 1; i < count; ++i) {
            cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
            double filled = double(stats.at<int>(i, cv::CC_STAT_AREA)) / std::max(1, r.area());
            boxes.push_back(normalised(r, raster.width, raster.height, filled));
        }
        std::stable_sort(boxes.begin(), boxes.end(),
                         [](const Box& a, const Box& b) { return a.width * a.height > b.width * b.height; });
        return boxes;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<Label>> classifyScene(const RasterView& raster) {
    if (!usable(raster)) return std::nullopt;
    try {
        std::vector<Label> labels;
        cv::Mat rgb = rgbOf(raster);
        cv::Mat gray = grayOf(raster);

        // "person": OpenCV's HOG people detector; its strongest SVM score, capped at 1,
        // is the confidence. Needs a picture at least one 64 × 128 window large.
        if (raster.width >= 64 && raster.height >= 128) {
            static const std::vector<float> svm = cv::HOGDescriptor::getDefaultPeopleDetector();
            cv::HOGDescriptor hog;
            hog.setSVMDetector(svm);
            std::vector<cv::Rect> people;
            std::vector<double> weights;
            hog.detectMultiScale(gray, people, weights, 0, cv::Size(8, 8), cv::Size(), 1.05, 2.0);
            double best = 0;
            for (double wgt : weights) best = std::max(best, wgt);
            if (best > 0) labels.push_back({"person", std::min(1.0, best)});
        }

        // "sky" (outdoors): the top fifth of the frame is bright (mean grey above 150 of
        // 255), leans blue (blue above red by 12 or more) and is smooth (mean gradient
        // below 6 per pixel). A bright grey ceiling fails the colour test, a blue wall
        // with texture the smoothness test; the rule errs on the side of saying nothing.
        {
            int band = std::max(1, raster.height / 5);
            cv::Mat top = rgb(cv::Rect(0, 0, raster.width, band));
            cv::Scalar mean = cv::mean(top);
            cv::Mat topGray = gray(cv::Rect(0, 0, raster.width, band));
            cv::Mat gx, gy;
            cv::Sobel(topGray, gx, CV_32F, 1, 0, 3, 0.25);
            cv::Sobel(topGray, gy, CV_32F, 0, 1, 3, 0.25);
            cv::Mat magnitude = cv::abs(gx) + cv::abs(gy);
            double texture = cv::mean(magnitude)[0];
            double grey = (mean[0] + mean[1] + mean[2]) / 3;
            if (grey > 150 && mean[2] - mean[0] >= 12 && texture < 6) labels.push_back({"sky", 0.9});
        }

        // "night": a very dark frame (median grey below 28, 90th percentile below 70)
        // with small bright lights: between 0.05 % and 6 % of the pixels above 200, in
        // at least one blob. A dark frame without lights stays unlabelled, since a
        // false night keeps a frame dark.
        {
            int histogram[256] = {};
            for (int y = 0; y < gray.rows; ++y) {
                const std::uint8_t* row = gray.ptr<std::uint8_t>(y);
                for (int x = 0; x < gray.cols; ++x) ++histogram[row[x]];
            }
            const double total = double(gray.rows) * gray.cols;
            auto level = [&](double p) {
                double seen = 0;
                for (int v = 0; v < 256; ++v) {
                    seen += histogram[v];
                    if (seen > p * total) return v;
                }
                return 255;
            };
            double bright = 0;
            for (int v = 201; v < 256; ++v) bright += histogram[v];
            double share = bright / total;
            if (level(0.5) < 28 && level(0.9) < 70 && share >= 0.0005 && share <= 0.06) {
                cv::Mat lights = gray > 200;
                cv::Mat blobLabels;
                int blobs = cv::connectedComponents(lights, blobLabels, 8, CV_32S) - 1;
                if (blobs >= 1) labels.push_back({"night", 0.9});
            }
        }
        return labels;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

}  // namespace kelmo::vision
