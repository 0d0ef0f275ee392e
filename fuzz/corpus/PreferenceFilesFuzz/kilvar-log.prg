[App]
Bld=1.0.0.1
[Car]
Personal=1
Car_0=1. FORD_48210_Mile
Car_1=2. SAAB_9_3_0_Km
Car_2=3. VW__Mile
CarCnt=3
[MapView]
GMTOffset=4
Personal=1
Work=0
[PrintReport]
GMTOffset=24
Summary=1
Detail=1
SI=1
PrintReport=0
[Window]
Left=10
Top=-20
Width=1024
Height=700
Maximized=1
TripsSplitter=400,200
TripsColumns=40,60,120,120,80,,
[Folders]
Export=/home/user/exports
PDF=/tmp
DataFile=/home/user/Kilvar
[Geocoding]
Host=https://geo.example:8443
