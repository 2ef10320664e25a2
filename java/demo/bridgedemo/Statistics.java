package bridgedemo;

/** What a scientist reads first of one channel's waveform: its extremes, mean, RMS and standard deviation. */
final class Statistics {
    final int count;
    final double min;
    final double max;
    final double mean;
    final double rms;
    final double deviation;

    private Statistics(int count, double min, double max, double mean, double rms, double deviation) {
        this.count = count;
        this.min = min;
        this.max = max;
        this.mean = mean;
        this.rms = rms;
        this.deviation = deviation;
    }

    static Statistics of(double[] values) {
        if (values.length == 0) return new Statistics(0, Double.NaN, Double.NaN, Double.NaN, Double.NaN, Double.NaN);
        double min = Double.POSITIVE_INFINITY;
        double max = Double.NEGATIVE_INFINITY;
        double sum = 0;
        double squares = 0;
        for (double v : values) {
            min = Math.min(min, v);
            max = Math.max(max, v);
            sum += v;
            squares += v * v;
        }
        double mean = sum / values.length;
        // Around the mean, in a second pass: the difference of two large sums would lose a small spread.
        double spread = 0;
        for (double v : values) spread += (v - mean) * (v - mean);
        return new Statistics(values.length, min, max, mean, Math.sqrt(squares / values.length),
                Math.sqrt(spread / values.length));
    }

    double peakToPeak() {
        return max - min;
    }
}
