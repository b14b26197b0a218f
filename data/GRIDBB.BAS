' Tarvelin stage map script for Surfer 6.
' The lines above this template name the data file (Directory$ + File$
' + ".dat": X stage, Y stage, then one column per Z item, tab separated),
' the sample, the axis labels and the Z labels ZLabel$(0) to
' ZLabel$(MaxCol% - 1). GridAll grids every Z column over the stage
' coordinates and draws one contour map of it, blanked outside the
' digitized boundary Directory$ + File$ + ".BLN" when there is one.
' Each map is saved as File$ + "_" + column + ".srf" beside the data.

Call GridAll(Directory$, File$, Sample$, MaxCol%, XLabel$, YLabel$, ZLabel$())
End

Sub GridAll(Directory$, File$, Sample$, MaxCol%, XLabel$, YLabel$, ZLabel$())
    Dim Surf As Object
    Dim Plot As Object
    Dim MapFrame As Object
    Dim Axis As Object
    Dim Title As Object
    Dim DataFile$, BlankFile$, GridFile$, MapGrid$, MapFile$
    Dim Blank%, Column%, i%

    DataFile$ = Directory$ + File$ + ".dat"
    BlankFile$ = Directory$ + File$ + ".BLN"
    Blank% = (Dir$(BlankFile$) <> "")

    Set Surf = CreateObject("Surfer.App")
    Surf.Visible = True

    For i% = 0 To MaxCol% - 1
        ' The Z items follow the X and Y stage columns.
        Column% = i% + 3
        GridFile$ = Directory$ + File$ + "_" + Trim$(Str$(Column%)) + ".grd"
        MapFile$ = Directory$ + File$ + "_" + Trim$(Str$(Column%)) + ".srf"

        Surf.GridData DataFile:=DataFile$, xCol:=1, yCol:=2, zCol:=Column%, _
            ShowReport:=False, OutGrid:=GridFile$
        ' Blanked into a grid of its own: the whole grid stays for other maps.
        MapGrid$ = GridFile$
        If Blank% Then
            MapGrid$ = Directory$ + File$ + "_" + Trim$(Str$(Column%)) + "_blanked.grd"
            Surf.GridBlank InGrid:=GridFile$, BlankFile:=BlankFile$, OutGrid:=MapGrid$
        End If

        Set Plot = Surf.Documents.Add
        Set MapFrame = Plot.Shapes.AddContourMap(GridFileName:=MapGrid$)
        Set Axis = MapFrame.Axes("Bottom Axis")
        Axis.Title = XLabel$
        Set Axis = MapFrame.Axes("Left Axis")
        Axis.Title = YLabel$
        Set Title = Plot.Shapes.AddText(MapFrame.Left, MapFrame.Top + 0.5, Sample$ + ": " + ZLabel$(i%))
        Plot.SaveAs FileName:=MapFile$
    Next i%
End Sub
