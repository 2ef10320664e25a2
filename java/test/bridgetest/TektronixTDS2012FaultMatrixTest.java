package bridgetest;

import java.util.List;
import java.util.Set;
import tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012;

/** The fault matrix of the tds2012bridge, in a JVM of its own. */
class TektronixTDS2012FaultMatrixTest extends ScopeFaultMatrix {
    TektronixTDS2012FaultMatrixTest() {
        super("TDS2012", "C010001");
    }

    @Override
    Scope newScope() {
        TektronixTDS2012 tds = new TektronixTDS2012();
        return new Scope() {
            public boolean initialize() {
                return tds.nativeInitialize();
            }

            public void configure() throws tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException {
                tds.nativeConfigure();
            }

            public double[] getData(int channel) throws tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException {
                return tds.nativeGetData(channel);
            }

            public Object close() {
                tds.nativeClose();
                return null;
            }
        };
    }

    @Override
    List<String> closedByFailedInitialize() {
        return List.of();  // what a failed initialize opened stays open until nativeClose
    }

    @Override
    Set<String> ignoredByTransfer() {
        return Set.of("viSetAttribute");
    }
}
