package bridgedemo;

import bridgesim.VisaSim;

/**
 * The time of each point of an oscilloscope's record: its first point's time and the interval between points,
 * asked of the simulated instrument straight, outside the bridge's own dialogue.
 */
final class TimeBase {
    final double origin;
    final double increment;

    TimeBase(double origin, double increment) {
        this.origin = origin;
        this.increment = increment;
    }

    double[] seconds(int points) {
        double[] t = new double[points];
        for (int i = 0; i < points; i++) t[i] = origin + i * increment;
        return t;
    }

    static TimeBase of(Instruments.Instrument instrument, String resource, int points) {
        if (instrument.commands.equals("tektronix")) {
            // The reply may carry its header ("WFMPRE:XINCR 2.0E-6"); the record is centred on the trigger.
            String reply = VisaSim.query(resource, "WFMPre:XINcr?").trim();
            double increment = Double.parseDouble(reply.substring(reply.lastIndexOf(' ') + 1));
            return new TimeBase(-(points / 2) * increment, increment);
        }
        return fromPreamble(VisaSim.query(resource, ":WAVeform:PREamble?"));
    }

    /** format, type, points, count, x increment, x origin, x reference, y increment, y origin, y reference. */
    static TimeBase fromPreamble(String preamble) {
        String[] f = preamble.trim().split(",");
        if (f.length < 10) throw new IllegalArgumentException("not a waveform preamble: " + preamble);
        double increment = Double.parseDouble(f[4]);
        double origin = Double.parseDouble(f[5]);
        double reference = Double.parseDouble(f[6]);
        return new TimeBase(origin - reference * increment, increment);
    }
}
